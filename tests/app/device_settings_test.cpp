// The device settings: each value with its default, the display request taken from the
// environment, and which devices are created with which values.
#include "app/device_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/description/description.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "script/runtime/environment/environment.h"
#include "tests/support/temp_directory.h"

namespace {

// Parses the text and reads the settings from it, with the environment supplying the display
// defaults. The texts passed in are plain ASCII, so the Shift-JIS argument does not change them.
VDeviceSettings Read(const std::string& xml, const VQSEnvironment& environment) {
    VStreamBuffer bytes;
    // The size is given explicitly, so the string's terminator does not become part of the
    // document.
    bytes.Write(xml.data(), static_cast<std::uint32_t>(xml.size()));
    VDescription document;
    document.ReadDescription(bytes, kDescriptionModeDeclaration, kTextEncodingShiftJIS);
    return ReadDeviceSettings(document, environment);
}

// The settings as one line, so that a table names every value at once.
std::string Describe(const VDeviceSettings& s) {
    // The five sound values stand in the order in which the creation functions take them:
    // 200/33/44100/2/16 is 200 ms of buffering, a quantum of 33 ms, 44100 samples per second, 2
    // channels and 16 bits.
    return "depth " + std::to_string(s.displayDepth) + " frequency " + std::to_string(s.displayFrequency) +
           (s.keepDisplayMode ? " keep" : " change") + (s.createDrawDevice ? " draw" : " no-draw") +
           (s.directSound ? " dsound " : " waveout ") + std::to_string(s.bufferingMs) + "/" +
           std::to_string(s.quantumMs) + "/" + std::to_string(s.samplesPerSecond) + "/" +
           std::to_string(s.channels) + "/" + std::to_string(s.bitsPerSample);
}

// Depth 16 and frequency 60 are put into the environment first. A new environment has 0 for both,
// so these numbers in a result show that the default came from there.
TEST(DeviceSettings, EachValueHasItsDefault) {
    VQSEnvironment environment;
    environment.SetDisplayDepth(16);
    environment.SetDisplayFrequency(60);
    struct Case {
        const char* what;
        std::string xml;
        const char* settings;
    };
    // Some defaults depend on other values. Buffering is 200 ms with DirectSound and 500 ms
    // without it, while direct_sound="false" is no number and leaves DirectSound on. The depth 20H
    // is hexadecimal, 2 * 16 + 0 = 32. An absent change_mode takes the environment's flag, but a
    // present one that is not exactly "true" keeps the mode.
    const Case cases[] = {
        {"no config element", "<script src=\"a\"/>",
         "depth 16 frequency 60 change draw dsound 200/33/44100/2/16"},
        {"an empty config", "<config/>", "depth 16 frequency 60 change draw dsound 200/33/44100/2/16"},
        {"every value given",
         "<config><display depth=\"32\" frequency=\"75\" change_mode=\"true\"/><direct_draw create=\"2\"/>"
         "<sound_mixer quantum_time=\"20\" frequency=\"22050\" channels=\"1\" bits_per_sample=\"8\" "
         "direct_sound=\"1\" buffering_time=\"300\"/></config>",
         "depth 32 frequency 75 change draw dsound 300/20/22050/1/8"},
        {"change_mode is exactly true or it keeps the mode",
         "<config><display change_mode=\"True\"/></config>",
         "depth 16 frequency 60 keep draw dsound 200/33/44100/2/16"},
        {"no display device", "<config><direct_draw create=\"0\"/></config>",
         "depth 16 frequency 60 change no-draw dsound 200/33/44100/2/16"},
        {"waveOut alone buffers 500 ms by default", "<config><sound_mixer direct_sound=\"0\"/></config>",
         "depth 16 frequency 60 change draw waveout 500/33/44100/2/16"},
        {"a word where a number belongs gives the default",
         "<config><sound_mixer direct_sound=\"false\" channels=\"stereo\"/><display "
         "depth=\"deep\"/></config>",
         "depth 16 frequency 60 change draw dsound 200/33/44100/2/16"},
        {"numbers with a radix suffix", "<config><display depth=\"20H\"/></config>",
         "depth 32 frequency 60 change draw dsound 200/33/44100/2/16"},
        {"the first config counts",
         "<config><display depth=\"8\"/></config><config><display depth=\"24\"/></config>",
         "depth 8 frequency 60 change draw dsound 200/33/44100/2/16"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(Read(c.xml, environment)), c.settings) << c.what;

    // The environment's keep-mode flag is the default of change_mode.
    environment.SetKeepDisplayMode(true);
    // With no display element the flag set above comes through unchanged.
    EXPECT_TRUE(Read("<config/>", environment).keepDisplayMode);
    // An explicit "true" wins over the environment's flag.
    EXPECT_FALSE(Read("<config><display change_mode=\"true\"/></config>", environment).keepDisplayMode);
}

// The environment is left as constructed, so the display values of the missing file are its zeros,
// while the sound values are the usual defaults.
TEST(DeviceSettings, AFileIsReadWholeAndOneThatDoesNotOpenGivesTheDefaults) {
    VQSEnvironment environment;
    TempDirectory directory;
    // A file that does not open is not reported as an error; the caller gets usable settings.
    EXPECT_EQ(Describe(ReadDeviceSettingsFile(directory.Join("missing.xml").c_str(), environment)),
              "depth 0 frequency 0 change draw dsound 200/33/44100/2/16");
    directory.WriteFile("declared.xml",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><display depth=\"24\"/></config>");
    // The depth of 24 lies behind an XML declaration that names another encoding than Read passes
    // above, and it still has to be found.
    EXPECT_EQ(ReadDeviceSettingsFile(directory.Join("declared.xml").c_str(), environment).displayDepth, 24);
}

// The three values differ from those of a new environment, which are 0, 0 and false, so a value
// that was not copied would show.
TEST(DeviceSettings, TheDisplayRequestReplacesTheEnvironments) {
    VQSEnvironment environment;
    VDeviceSettings settings;
    settings.displayDepth = 32;
    settings.displayFrequency = 75;
    settings.keepDisplayMode = true;
    ApplyDisplaySettings(settings, &environment);
    EXPECT_EQ(environment.GetDisplayDepth(), 32);
    EXPECT_EQ(environment.GetDisplayFrequency(), 75);
    EXPECT_TRUE(environment.GetKeepDisplayMode());
}

// Records the creation calls; the DirectSound mixer opens when asked to.
struct Recorder {
    // The creators are plain function pointers without a context argument, so what they record has
    // to be static. It outlasts a case and must be cleared before the next.
    static inline std::vector<std::string> calls;
    // Chooses the result of DirectSound below, and with it whether CreateDevices has to fall back
    // to waveOut.
    static inline bool directSoundOpens = false;

    static std::string Values(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                              std::int32_t e) {
        return std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c) + "/" +
               std::to_string(d) + "/" + std::to_string(e);
    }
    static void Draw() { calls.push_back("draw"); }
    static VWaveMixingServer* DirectSound(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                          std::int32_t e) {
        calls.push_back("dsound " + Values(a, b, c, d, e));
        // The address serves as a result that is not null. There is no mixer object behind it, so
        // the pointer may be compared but not used to call anything.
        static char mixer;
        return directSoundOpens ? reinterpret_cast<VWaveMixingServer*>(&mixer) : nullptr;
    }
    // Unlike DirectSound, this one returns nothing, so the call itself is the last thing that can
    // be recorded.
    static void WaveOut(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e) {
        calls.push_back("waveout " + Values(a, b, c, d, e));
    }
};

TEST(DeviceSettings, TheDevicesAreCreatedFromTheSettings) {
    const VDeviceCreators creators = {&Recorder::Draw, &Recorder::DirectSound, &Recorder::WaveOut};
    VDeviceSettings settings;
    // 300 is neither of the two defaults, 200 and 500, so the recorded calls tell a configured
    // buffering time from a default one.
    settings.bufferingMs = 300;
    struct Case {
        const char* what;
        bool draw;
        bool directSound;
        bool opens;
        std::vector<std::string> calls;
    };
    // The 500 ms belong to the fallback after a failed DirectSound mixer. When waveOut is chosen
    // from the start, the configured 300 ms are kept.
    const Case cases[] = {
        {"DirectSound opens", true, true, true, {"draw", "dsound 300/33/44100/2/16"}},
        {"DirectSound fails: waveOut with 500 ms whatever the settings say",
         true,
         true,
         false,
         {"draw", "dsound 300/33/44100/2/16", "waveout 500/33/44100/2/16"}},
        {"waveOut alone, without a display device", false, false, false, {"waveout 300/33/44100/2/16"}},
    };
    for (const Case& c : cases) {
        settings.createDrawDevice = c.draw;
        settings.directSound = c.directSound;
        Recorder::directSoundOpens = c.opens;
        // Without this the second case would still hold the two calls of the first.
        Recorder::calls.clear();
        CreateDevices(settings, creators);
        EXPECT_EQ(Recorder::calls, c.calls) << c.what;
    }
}

}  // namespace
