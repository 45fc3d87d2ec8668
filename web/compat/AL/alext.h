/* The OpenAL extension names that the audio device asks for, for the browser build: Emscripten's
   OpenAL (over Web Audio) ships no alext.h. Its alcGetProcAddress answers null for the loopback and
   reset functions, which the device reports and handles as on any OpenAL that lacks them. */
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif

#define AL_DIRECT_CHANNELS_SOFT 0x1033
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
#define ALC_OUTPUT_LIMITER_SOFT 0x199A

typedef ALCdevice*(ALC_APIENTRY* LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean(ALC_APIENTRY* LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void(ALC_APIENTRY* LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
typedef ALCboolean(ALC_APIENTRY* LPALCRESETDEVICESOFT)(ALCdevice* device, const ALCint* attribs);

#define ALC_CONNECTED 0x313
#define AL_FORMAT_MONO_FLOAT32 0x10010
#define AL_FORMAT_STEREO_FLOAT32 0x10011
