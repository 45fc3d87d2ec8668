/*
 * Checks how clips are made, from raw samples and from encoded files, and how bad input is
 * refused. The round trip writes a sine with the file writer, decodes the bytes again and compares
 * samples; a WAV built by hand then checks the decoder without that writer. The refusal tests are
 * tables whose cases carry a fragment of the error text to look for. Results are tested for
 * success before they are dereferenced.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "support/TempDirectory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream-buffer iterators take raw bytes without skipping white space. A path that cannot be
// opened gives an empty vector and no error here.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A 16-bit PCM WAV file made byte by byte, so that the decoder is checked against the format itself
/// and not only against libsndfile's writer.
Bytes HandMadeWav(int channels, int frequency, const std::vector<std::int16_t>& samples) {
    Bytes out;
    auto put32 = [&](std::uint32_t v) {
        // Lowest byte first, as RIFF wants it: 8000 is 0x1F40 and goes out as 40 1F 00 00.
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(t[i]));
        }
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. Six samples are 12 data bytes, so the field then holds 48.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    // Format 1 is plain PCM. The fields after it must agree with one another: 2 channels at 8000
    // Hz give 32000 bytes a second and 4 bytes a frame.
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(frequency));
    put32(static_cast<std::uint32_t>(frequency * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    for (std::int16_t s : samples) {
        put16(static_cast<std::uint16_t>(s));
    }
    return out;
}

std::vector<float> Sine(int channels, int frequency, int frames, float amplitude) {
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Each channel its own pitch, so that swapped or merged channels show.
            const double hz = 440.0 * (c + 1);
            samples[static_cast<std::size_t>(i * channels + c)] =
                amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / frequency));
        }
    }
    return samples;
}

struct RoundTripCase {
    const char* label;
    Engine::AudioFileFormat format;
    const char* extension;
    int channels;
    int frequency;
    Engine::AudioSampleFormat decodedAs;
    float tolerance; // largest difference allowed per sample
};

class AudioClipRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(AudioClipRoundTrip, DecodesWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    // A quarter of a second, rounded down: 22050 Hz gives 5512 frames.
    const int frames = c.frequency / 4;
    auto original = Engine::AudioClip::FromSamples("tone", c.channels, c.frequency,
                                                   Sine(c.channels, c.frequency, frames, 0.5f));
    ASSERT_TRUE(original) << original.ErrorMessage();
    Testing::TempDirectory folder;
    const std::string path = folder / (std::string("tone") + c.extension);
    ASSERT_TRUE(Engine::AudioFileWriter::Write(path, **original, c.format));

    auto decoded = Engine::AudioClip::Decode("tone", ReadBytes(path));
    ASSERT_TRUE(decoded) << decoded.ErrorMessage();
    const Engine::AudioClip& clip = **decoded;
    EXPECT_EQ(clip.Channels(), c.channels);
    EXPECT_EQ(clip.Frequency(), c.frequency);
    EXPECT_EQ(clip.Frames(), frames);
    EXPECT_FLOAT_EQ(clip.Length(), static_cast<float>(frames) / static_cast<float>(c.frequency));
    EXPECT_EQ(clip.Format(), c.decodedAs);
    EXPECT_EQ(clip.TypeName(), "AudioClip");
    // Keeping the largest error gives one failure with one number instead of one per sample. At
    // 44100 Hz there are 11025 frames, and those from 1102 to 9922 are compared.
    float worst = 0.f;
    // Vorbis smears the first and last few milliseconds; compare the middle.
    for (int i = frames / 10; i < frames - frames / 10; ++i) {
        for (int ch = 0; ch < c.channels; ++ch) {
            worst = std::max(worst, std::fabs(clip.SampleAt(i, ch) - (*original)->SampleAt(i, ch)));
        }
    }
    EXPECT_LE(worst, c.tolerance);
}

// Float WAV stores the samples unchanged, so its tolerance is zero. 1/16384 is two steps of a
// 16-bit sample and leaves room for rounding on the way out and back. Vorbis is lossy and gets far
// more.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioClipRoundTrip,
    ::testing::Values(RoundTripCase{"Wav16Mono", Engine::AudioFileFormat::Wav16, ".wav", 1, 22050,
                                    Engine::AudioSampleFormat::Int16, 1.f / 16384.f},
                      RoundTripCase{"WavFloatStereo", Engine::AudioFileFormat::WavFloat, ".wav", 2, 48000,
                                    Engine::AudioSampleFormat::Float32, 0.f},
                      RoundTripCase{"FlacStereo", Engine::AudioFileFormat::Flac16, ".flac", 2, 44100,
                                    Engine::AudioSampleFormat::Int16, 1.f / 16384.f},
                      RoundTripCase{"VorbisMono", Engine::AudioFileFormat::OggVorbis, ".ogg", 1, 44100,
                                    Engine::AudioSampleFormat::Float32, 0.05f}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(AudioClip, DecodesHandMadeWavSampleForSample) {
    // Both ends of the 16-bit range are in, where a wrong scale or a clamp would show. Six samples
    // in two channels are three frames.
    const std::vector<std::int16_t> samples = {0, 32767, -32768, 1000, -1000, 12345};
    auto decoded = Engine::AudioClip::Decode("hand", HandMadeWav(2, 8000, samples));
    ASSERT_TRUE(decoded) << decoded.ErrorMessage();
    const Engine::AudioClip& clip = **decoded;
    EXPECT_EQ(clip.Channels(), 2);
    EXPECT_EQ(clip.Frames(), 3);
    ASSERT_EQ(clip.Int16Samples().size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(clip.Int16Samples()[i], samples[i]) << i;
    }
    // Scaling divides by 32768, so the lowest sample is exactly -1 and the highest just under 1.
    // Frame 0, channel 1 is index 1; frame 1, channel 0 is index 2.
    EXPECT_FLOAT_EQ(clip.SampleAt(0, 1), 32767.f / 32768.f);
    EXPECT_FLOAT_EQ(clip.SampleAt(1, 0), -1.f);
}

struct BadFileCase {
    const char* label;
    Bytes bytes;
    const char* reason; // a fragment of the error text
};

class AudioClipBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(AudioClipBadFile, IsRefusedWithItsNameAndReason) {
    auto decoded = Engine::AudioClip::Decode("Sounds/Broken", GetParam().bytes);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.ErrorMessage().find("Sounds/Broken"), std::string::npos) << decoded.ErrorMessage();
    EXPECT_NE(decoded.ErrorMessage().find(GetParam().reason), std::string::npos) << decoded.ErrorMessage();
}

Bytes Text(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// Works on its own copy, so the caller's bytes stay whole. A size beyond the length would pad with
// zeros instead of cutting.
Bytes Truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Twenty bytes end right after the fmt chunk's size, so HeaderOnly opens well but has no format
// fields and no data. ThreeChannels and NoSamples are well-formed WAV files refused for their
// content. The labels become part of the test names, so they must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioClipBadFile,
    ::testing::Values(BadFileCase{"Empty", {}, "empty"},
                      BadFileCase{"Text", Text("this is a text file, not a sound"), "cannot be decoded"},
                      BadFileCase{"HeaderOnly", Truncated(HandMadeWav(1, 8000, {1, 2, 3, 4}), 20),
                                  "cannot be decoded"},
                      BadFileCase{"ThreeChannels", HandMadeWav(3, 8000, {1, 2, 3, 4, 5, 6}), "3 channels"},
                      BadFileCase{"NoSamples", HandMadeWav(1, 8000, {}), "no samples"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

struct ShapeCase {
    const char* label;
    int channels;
    int frequency;
    std::size_t samples;
    const char* reason; // null: accepted
};

class AudioClipShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(AudioClipShape, IsCheckedWhenMadeFromSamples) {
    const ShapeCase& c = GetParam();
    auto made =
        Engine::AudioClip::FromSamples("made", c.channels, c.frequency, std::vector<float>(c.samples, 0.25f));
    // A null reason must not reach the search below, which needs a real string.
    if (c.reason == nullptr) {
        ASSERT_TRUE(made) << made.ErrorMessage();
        EXPECT_EQ((*made)->Frames(), static_cast<std::int64_t>(c.samples) / c.channels);
        return;
    }
    ASSERT_FALSE(made);
    EXPECT_NE(made.ErrorMessage().find(c.reason), std::string::npos) << made.ErrorMessage();
}

// Nine samples in three channels are whole frames, so there the channel count is the one thing
// wrong; five in two channels leave half a frame over.
INSTANTIATE_TEST_SUITE_P(Cases, AudioClipShape,
                         ::testing::Values(ShapeCase{"MonoOk", 1, 48000, 10, nullptr},
                                           ShapeCase{"StereoOk", 2, 8000, 10, nullptr},
                                           ShapeCase{"NoChannels", 0, 48000, 10, "0 channels"},
                                           ShapeCase{"ThreeChannels", 3, 48000, 9, "3 channels"},
                                           ShapeCase{"RateTooLow", 1, 500, 10, "500 Hz"},
                                           ShapeCase{"NoSamples", 1, 48000, 0, "no samples"},
                                           ShapeCase{"HalfFrame", 2, 48000, 5, "whole number"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace
