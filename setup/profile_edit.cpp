// profile_edit.cpp: creating a user profile from a template and deleting one.
//
// User profiles are named '*' plus the typed name. Creation writes only the new
// section's "Driver" key and the index key; the dialog writes the settings and
// "~Mode" afterwards. The index key lives in the section named by the module base
// name, whatever index section the setup lists its profiles from.
#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/text.h"

namespace qv {
namespace {

bool HasDriver(const char* section, const char* file) {
    char tag[sizeof(SetupRecord::driverTag)] = {};
    return GetPrivateProfileStringA(section, LoadModuleString(kStrDriver).text, "", tag, sizeof tag,
                                    file) > 0;
}

} // namespace

ProfileEditResult CreateProfileFromTemplate(const char* typedName, const char* templateName) {
    SetupRecord* r = g_currentRecord;
    if (r == nullptr) {
        return kProfileNoSetup;
    }
    if (typedName == nullptr || typedName[0] == '\0') {
        return kProfileNameEmpty;
    }
    char newName[MAX_PATH] = "*";
    AppendText(newName, typedName); // keeps at most 258 typed characters
    if (HasDriver(newName, r->profilePath)) {
        return kProfileExists;
    }
    if (templateName == nullptr || !HasDriver(templateName, r->profilePath)) {
        return kProfileNoTemplate;
    }
    const SetupRecord before = *r;
    CopyText(r->profileName, templateName);
    LoadProfile();
    CopyText(r->profileName, newName);
    const ModuleString driverKey = LoadModuleString(kStrDriver);
    if (!WritePrivateProfileStringA(newName, driverKey.text, r->driverTag, r->profilePath)) {
        *r = before;
        return kProfileWriteFailed;
    }
    if (!WritePrivateProfileStringA(kModuleBaseName, newName, r->driverTag, r->profilePath)) {
        WritePrivateProfileStringA(newName, nullptr, nullptr, r->profilePath); // undo the section
        *r = before;
        return kProfileWriteFailed;
    }
    return kProfileDone;
}

ProfileEditResult DeleteProfile() {
    SetupRecord* r = g_currentRecord;
    if (r == nullptr) {
        return kProfileNoSetup;
    }
    if (r->profileName[0] != '*') {
        return kProfileNotUser;
    }
    if (!WritePrivateProfileStringA(kModuleBaseName, r->profileName, nullptr, r->profilePath) ||
        !WritePrivateProfileStringA(r->profileName, nullptr, nullptr, r->profilePath)) {
        return kProfileWriteFailed;
    }
    return kProfileDone;
}

} // namespace qv
