// shipped_profiles_test.cpp: the profile file that ships with the filter: an index
// that names its profiles, and profiles that load with every key valid.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "setup_env.h"

namespace qvtest {
namespace {

// Checks the INI file in the source tree, read through the same private-profile calls that serve
// any INI file. ProfileNames lists the index section, and Value fetches single keys, so the tests
// follow whatever profiles the index names instead of repeating a list. The last test goes further
// and loads the file through the filter module, comparing the resulting record with the text that
// Value reads.
const std::string kShipped = std::string(QORVU_SOURCE_DIR) + "/setup/qorvu32.INI";

std::string Value(const char* section, const char* key) {
    char value[MAX_PATH] = {};
    // The default starts with a control character, so an absent key can be told apart from an
    // empty value and from ordinary text.
    GetPrivateProfileStringA(section, key, "\x01missing", value, MAX_PATH, kShipped.c_str());
    return value;
}

std::vector<std::string> ProfileNames() {
    std::vector<char> keys(8192);
    // A null key asks for all key names of the section, each ended by a NUL. For "~Mode" and
    // "Default" the loop below visits offsets 0 and 6, then stops at 14.
    const DWORD n = GetPrivateProfileStringA("qorvu", nullptr, "", keys.data(),
                                             static_cast<DWORD>(keys.size()), kShipped.c_str());
    std::vector<std::string> names;
    for (DWORD i = 0; i < n && keys[i] != '\0';) {
        const std::string key(&keys[i]);
        // Keys with a tilde, such as ~Mode, are settings of the index and not profiles.
        if (key[0] != '~') {
            names.push_back(key);
        }
        i += static_cast<DWORD>(key.size()) + 1;
    }
    return names;
}

class ShippedProfilesTest : public SetupEnv {};

TEST_F(ShippedProfilesTest, BuildCopiesItBesideTheModuleUnderItsDefaultName) {
    EXPECT_EQ(ReadFile(std::string(QORVU_OUT_DIR) + "/qorvu32.INI.default"), ReadFile(kShipped));
    EXPECT_FALSE(FileExists(std::string(QORVU_OUT_DIR) + "/qorvu32.INI"));
}

TEST_F(ShippedProfilesTest, IndexNamesItsProfiles) {
    const std::vector<std::string> names = ProfileNames();
    ASSERT_GE(names.size(), 7u);
    const std::set<std::string> listed(names.begin(), names.end());
    EXPECT_NE(Value("qorvu", "~Header"), "\x01missing");
    // The current and the default mode must each name a profile that the index lists.
    EXPECT_EQ(listed.count(Value("qorvu", "~Mode")), 1u);
    EXPECT_EQ(listed.count(Value("qorvu", "~Default Mode")), 1u);
    for (const std::string& name : names) {
        EXPECT_NE(name[0], '*') << name << ": installed profiles are not user profiles";
        EXPECT_EQ(Value("qorvu", name.c_str()), "qorvu.1") << name;
    }
}

TEST_F(ShippedProfilesTest, EveryProfileHoldsEveryKeyWithAValidValue) {
    const struct {
        const char* key;
        std::set<std::string> valid; // empty: a positive number
    } keys[] = {
        {"Driver", {"qorvu.1"}},
        {"Color Mode", {"103", "104", "105", "106", "107"}},
        {"Color Format", {"215", "219", "221", "222"}},
        {"Resolution Mode", {"307", "308", "309", "310"}},
        {"X Resolution", {}},
        {"Y Resolution", {}},
        {"Size Mode", {"600", "601", "602", "603"}},
        {"Width", {}},
        {"Height", {}},
        {"Compression Mode", {"224", "228"}},
        {"File Type", {"331", "332"}},
        {"Line Mode", {"119"}},
    };
    for (const std::string& name : ProfileNames()) {
        for (const auto& k : keys) {
            const std::string v = Value(name.c_str(), k.key);
            if (k.valid.empty()) {
                // atof gives 0 for text without a number, so a missing key fails here as well as
                // in the set lookup below.
                EXPECT_GT(std::atof(v.c_str()), 0.0) << name << " " << k.key << "=" << v;
            } else {
                // Values are compared as text: "103" passes where "103.0" would not.
                EXPECT_EQ(k.valid.count(v), 1u) << name << " " << k.key << "=" << v;
            }
        }
        // OS/2 1.x bitmaps have no RLE.
        if (Value(name.c_str(), "File Type") == "332") {
            EXPECT_EQ(Value(name.c_str(), "Compression Mode"), "224") << name;
        }
    }
}

TEST_F(ShippedProfilesTest, CurrentProfileLoadsThroughTheModule) {
    LoadFilter();
    // The export pointers are set by LoadFilter, so that call has to come first. Record copies the
    // data out, but the handle still has to be destroyed at the end.
    const HGLOBAL h = createSetup_(filter_, kShipped.c_str(), nullptr, nullptr);
    const qv::SetupRecord r = Record(h);
    EXPECT_STREQ(r.profileName, Value("qorvu", "~Mode").c_str());
    EXPECT_STREQ(r.driverTag, "qorvu.1");
    EXPECT_EQ(r.colorFormat, 222u); // a plain export keeps the picture's own colours
    EXPECT_EQ(r.resolutionMode, 309u);
    EXPECT_EQ(r.sizeMode, 602u);
    destroySetup_(h);
}

} // namespace
} // namespace qvtest
