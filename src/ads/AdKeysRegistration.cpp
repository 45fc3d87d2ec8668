/*
 * Installs this game's ad key provider in the shared AdKeys registry.
 */
#include "ads/AdKeysRegistration.h"

#include "ads/AdKeysPrototype.h"

void RegisterAdKeysPrototype() {
    Quelt::AdKeys::RegisterDerivative<AdKeysPrototype>();
}
