// escape_setup.cpp: EscapeSetup, through which a host (and the export job) reads and
// changes single settings of a setup without the profile dialog.
//
// One constexpr row per escape code: the code, the input size it demands (or
// kAnySize) and its handler. A storing handler validates first and stores only a
// valid value; with the profile flag it then writes the value under its key into the
// setup's current profile. Integers are written with "%d" (the caller's full 32-bit
// value, even where the record keeps 16 bits), inches with "%.3g"; neither depends on
// the process locale. A profile write that fails (a read-only or missing folder,
// a full disk, a name the file cannot hold) fails the request and puts the record's
// old value back, so a caller that asked for the value to be saved is never told it
// was when it was not; GetLastError then says why.
// Decisions:
// - A nonzero handle that cannot be locked fails (-1): there is no record to work on.
// - A null input address for codes 9 to 14 fails; for 18 and 19 it changes nothing,
//   like any other value they do not know. A null output area for 16, 17 and 26
//   fails and writes nothing.
// - A setup without a profile file (empty path) or without a current profile (empty
//   name) has nowhere to write: the value is stored and the write is skipped.
// - The setup does not become the module's current setup.
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "filter/filter.h"
#include "setup/module.h"
#include "setup/setup_record.h"
#include "setup/text.h"

static_assert(std::is_same_v<decltype(&EscapeSetup), EscapeSetupProc>);

namespace qv {
namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFail = -1;
constexpr int32_t kAnySize = -1;

struct EscapeCall {
    SetupRecord* record;
    int32_t size;
    intptr_t input;
    void* output;
    bool writeProfile;
};

using EscapeHandler = int32_t (*)(const EscapeCall& call);

struct EscapeRow {
    int32_t code;
    int32_t size; // kAnySize: not checked
    EscapeHandler handler;
};

struct IdMapping {
    uint32_t value;
    uint32_t id;
};

constexpr IdMapping kColorFormats[] = {
    {QV_FORMAT_BILEVEL, kFormatBiLevel},
    {QV_FORMAT_16, kFormat16},
    {QV_FORMAT_256, kFormat256},
    {QV_FORMAT_24, kFormat24},
};
constexpr IdMapping kCompressions[] = {
    {QV_COMPRESS_NONE, kCompressNone},
    {QV_COMPRESS_RLE, kCompressRle},
};
constexpr uint32_t kResolutionModes[] = {kResScreen, kResPrinter, kResSource, kResExplicit};
constexpr uint32_t kSizeModes[] = {kSizeScreen, kSizePrinter, kSizeSource, kSizeExplicit};

const void* InputAddress(const EscapeCall& call) {
    return reinterpret_cast<const void*>(call.input);
}

bool ReadU32(const EscapeCall& call, uint32_t* value) {
    if (call.input == 0) {
        return false;
    }
    std::memcpy(value, InputAddress(call), sizeof *value);
    return true;
}

bool ReadF64(const EscapeCall& call, double* value) {
    if (call.input == 0) {
        return false;
    }
    std::memcpy(value, InputAddress(call), sizeof *value);
    return true;
}

// True when the value reached the profile file, or was not to be written there.
bool WriteProfileValue(const EscapeCall& call, StringId key, const char* value) {
    if (!call.writeProfile) {
        return true;
    }
    const SetupRecord& r = *call.record;
    if (r.profilePath[0] == '\0' || r.profileName[0] == '\0') {
        return true;
    }
    const ModuleString name = LoadModuleString(key);
    if (name.text[0] == '\0') {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY); // the key's name cannot be had
        return false;
    }
    return WritePrivateProfileStringA(r.profileName, name.text, value, r.profilePath) != 0;
}

// Stores value into field and writes text under key; on a failed write the field
// gets its old value back and the request fails.
template <typename T>
int32_t StoreAndWrite(const EscapeCall& call, T* field, T value, StringId key, const char* text) {
    const T old = *field;
    *field = value;
    if (!WriteProfileValue(call, key, text)) {
        *field = old;
        return kFail;
    }
    return kOk;
}

template <size_t N>
int32_t StoreMapped(const EscapeCall& call, const IdMapping (&table)[N], uint32_t* field,
                    StringId key) {
    uint32_t value = 0;
    if (!ReadU32(call, &value)) {
        return kFail;
    }
    for (const IdMapping& m : table) {
        if (m.value == value) {
            return StoreAndWrite(call, field, m.id, key,
                                 FormatInt(static_cast<int32_t>(m.id)).text);
        }
    }
    return kFail;
}

int32_t StoreResolution(const EscapeCall& call, int16_t* field, StringId key) {
    uint32_t value = 0;
    if (!ReadU32(call, &value)) {
        return kFail;
    }
    return StoreAndWrite(call, field, Low16(value), key,
                         FormatInt(static_cast<int32_t>(value)).text);
}

int32_t StoreInches(const EscapeCall& call, double* field, StringId key) {
    double value = 0.0;
    if (!ReadF64(call, &value)) {
        return kFail;
    }
    if (!(value >= kMinInches && value <= kMaxInches)) { // also refuses NaN
        return kFail;
    }
    return StoreAndWrite(call, field, value, key, FormatG(value, 3).text);
}

// Codes 18 and 19: an unknown value or size changes nothing and still succeeds.
int32_t StoreMode(const EscapeCall& call, const uint32_t (&modes)[4], uint32_t* field) {
    uint32_t value = 0;
    if (call.size == 4 && ReadU32(call, &value) && value < 4) {
        *field = modes[value];
    }
    return kOk;
}

int32_t EscColorFormat(const EscapeCall& c) {
    return StoreMapped(c, kColorFormats, &c.record->colorFormat, kStrColorFormat);
}
int32_t EscCompression(const EscapeCall& c) {
    return StoreMapped(c, kCompressions, &c.record->compression, kStrCompressionMode);
}
int32_t EscXResolution(const EscapeCall& c) {
    return StoreResolution(c, &c.record->xResolution, kStrXResolution);
}
int32_t EscYResolution(const EscapeCall& c) {
    return StoreResolution(c, &c.record->yResolution, kStrYResolution);
}
int32_t EscWidth(const EscapeCall& c) {
    return StoreInches(c, &c.record->width, kStrWidth);
}
int32_t EscHeight(const EscapeCall& c) {
    return StoreInches(c, &c.record->height, kStrHeight);
}

int32_t EscGetResolution(const EscapeCall& c) {
    if (c.output == nullptr) {
        return kFail;
    }
    int32_t values[2] = {0, 0};
    if (c.record->resolutionMode != kResSource) {
        values[0] = c.record->xResolution;
        values[1] = c.record->yResolution;
    }
    std::memcpy(c.output, values, sizeof values);
    return kOk;
}

int32_t EscGetSize(const EscapeCall& c) {
    if (c.output == nullptr) {
        return kFail;
    }
    double values[2] = {0.0, 0.0};
    if (c.record->sizeMode != kSizeSource) {
        values[0] = c.record->width;
        values[1] = c.record->height;
    }
    std::memcpy(c.output, values, sizeof values);
    return kOk;
}

int32_t EscResolutionMode(const EscapeCall& c) {
    return StoreMode(c, kResolutionModes, &c.record->resolutionMode);
}
int32_t EscSizeMode(const EscapeCall& c) {
    return StoreMode(c, kSizeModes, &c.record->sizeMode);
}

int32_t EscSetValue(const EscapeCall& c) {
    c.record->escapeValue = static_cast<uint32_t>(c.input); // the low 32 bits of the argument
    return kOk;
}

int32_t EscGetValue(const EscapeCall& c) {
    if (c.output == nullptr) {
        return kFail;
    }
    std::memcpy(c.output, &c.record->escapeValue, sizeof c.record->escapeValue);
    return kOk;
}

int32_t EscWriteCallback(const EscapeCall& c) {
    c.record->writeCallback = reinterpret_cast<WriteCallback>(c.input);
    return kOk;
}

constexpr EscapeRow kEscapes[] = {
    {QV_ESC_COLOR_FORMAT, 4, EscColorFormat},
    {QV_ESC_COMPRESSION, 4, EscCompression},
    {QV_ESC_X_RESOLUTION, 4, EscXResolution},
    {QV_ESC_Y_RESOLUTION, 4, EscYResolution},
    {QV_ESC_WIDTH, 8, EscWidth},
    {QV_ESC_HEIGHT, 8, EscHeight},
    {QV_ESC_GET_RESOLUTION, kAnySize, EscGetResolution},
    {QV_ESC_GET_SIZE, kAnySize, EscGetSize},
    {QV_ESC_RESOLUTION_MODE, kAnySize, EscResolutionMode},
    {QV_ESC_SIZE_MODE, kAnySize, EscSizeMode},
    {QV_ESC_SET_VALUE, kAnySize, EscSetValue},
    {QV_ESC_GET_VALUE, kAnySize, EscGetValue},
    {QV_ESC_WRITE_CALLBACK, kAnySize, EscWriteCallback},
};
static_assert(std::size(kEscapes) == 13);

const EscapeRow* FindEscape(int32_t code) {
    for (const EscapeRow& row : kEscapes) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace
} // namespace qv

using namespace qv;

extern "C" int32_t WINAPI EscapeSetup(HGLOBAL setup, int32_t code, int32_t size, intptr_t input,
                                      void* output, int32_t writeProfile) {
    if (setup == 0) {
        return kFail;
    }
    const EscapeRow* row = FindEscape(code);
    if (row == nullptr || (row->size != kAnySize && row->size != size)) {
        return kFail;
    }
    auto* record = static_cast<SetupRecord*>(GlobalLock(setup));
    if (record == nullptr) {
        return kFail;
    }
    int32_t result = kFail;
    try {
        result = row->handler(EscapeCall{record, size, input, output, writeProfile != 0});
    } catch (...) {
        result = kFail;
    }
    const DWORD error = GetLastError(); // why a profile write failed
    GlobalUnlock(setup);
    if (result != kOk) {
        SetLastError(error);
    }
    return result;
}
