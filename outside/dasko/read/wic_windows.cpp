// wic_windows.cpp: the Windows Imaging Component decoder behind the Windows readers
// (see wic_windows.h): COM for the reader's lifetime, a stream over the reader's
// input, the first frame, and its native rows turned into delivered rows.
//
// Decisions:
//  - The decoder reads through an IStream over the reader's Input, so a file is
//    read as it is needed and a memory source is used in place.
//  - A frame's native layout is used as it is where the table below knows it (so
//    that indices stay indices and 16-bit samples give their high bytes, as on
//    Linux); any other layout goes through a format converter to 32bppBGRA.
//  - Rows are decoded a band at a time (at most kBandRows rows per CopyPixels).
#include <initguid.h>

#include "wic_windows.h"

#include "convert.h"

#include <cstring>
#include <objbase.h>
#include <wincodec.h>

namespace dasko {
namespace {

// Also part of the width limit in WicOpen: a stride of at most UINT32_MAX / 16 keeps the byte
// count of a full band within the 32 bits CopyPixels takes.
constexpr uint32_t kBandRows = 16;

// An IStream over the reader's input; the reader outlives every use of it.
class InputStream final : public IStream {
  public:
    // Keeps a plain pointer and shares the input's read position with every other user of that
    // Input, so the Input must stay at the same address while the decoder lives.
    explicit InputStream(Input* in) : in_(in) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
            // COM rule: an interface pointer that is handed out carries its own reference, which
            // the receiver releases.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // Reaching zero destroys nothing. The object sits in the block w.stream_, which WicClose
    // frees, so a delete here would free memory that did not come from new.
    ULONG STDMETHODCALLTYPE Release() override { return refs_ > 0 ? --refs_ : 0; }

    // A short read, as at the end of the input, is S_FALSE with the true count in *got; a decoder
    // that ignores the count would take stale bytes for data.
    HRESULT STDMETHODCALLTYPE Read(void* dst, ULONG n, ULONG* got) override {
        size_t read = InputRead(*in_, dst, n);
        if (got != nullptr) {
            *got = static_cast<ULONG>(read);
        }
        return read == n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override {
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override {
        // Any origin other than current or end counts from the start. With 1000 bytes, a move of
        // -10 from the end gives 990.
        int64_t base = origin == STREAM_SEEK_CUR   ? static_cast<int64_t>(InputTell(*in_))
                       : origin == STREAM_SEEK_END ? static_cast<int64_t>(in_->size)
                                                   : 0;
        int64_t target = 0;
        // Overflow and negative targets are caught before the cast to unsigned, which would turn
        // -1 into a huge position.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0 ||
            !InputSeek(*in_, static_cast<uint64_t>(target))) {
            return STG_E_INVALIDFUNCTION;
        }
        if (at != nullptr) {
            at->QuadPart = static_cast<ULONGLONG>(target);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    // Nothing is ever written, so there is nothing to flush and success is the true answer.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
        if (st == nullptr) {
            return E_POINTER;
        }
        // Zeroing leaves the name pointer null, so the caller has no string to free even when it
        // asked for a name.
        std::memset(st, 0, sizeof *st);
        st->type = STGTY_STREAM;
        st->cbSize.QuadPart = in_->size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

  private:
    Input* in_;
    // Starts at 1 for the pointer kept in WicSource.
    ULONG refs_ = 1;
};

// One native pixel format that is read without a converter. The bits must match the format, as
// WicOpen derives the stride from them.
struct LayoutRow {
    const GUID* format;
    WicLayout layout;
    uint32_t bits; // bits per pixel
};

// Indexed and gray formats of up to 8 bits share Packed, because both unpack to one value a pixel;
// what the value means is left to the palette. A new layout here also needs its case in ColourAt
// or its own branch in ConvertRow, or its pixels come out black.
const LayoutRow kLayouts[] = {
    {&GUID_WICPixelFormat1bppIndexed, WicLayout::Packed, 1},
    {&GUID_WICPixelFormat2bppIndexed, WicLayout::Packed, 2},
    {&GUID_WICPixelFormat4bppIndexed, WicLayout::Packed, 4},
    {&GUID_WICPixelFormat8bppIndexed, WicLayout::Packed, 8},
    {&GUID_WICPixelFormatBlackWhite, WicLayout::Packed, 1},
    {&GUID_WICPixelFormat2bppGray, WicLayout::Packed, 2},
    {&GUID_WICPixelFormat4bppGray, WicLayout::Packed, 4},
    {&GUID_WICPixelFormat8bppGray, WicLayout::Packed, 8},
    {&GUID_WICPixelFormat16bppGray, WicLayout::Gray16, 16},
    {&GUID_WICPixelFormat24bppBGR, WicLayout::Bgr24, 24},
    {&GUID_WICPixelFormat24bppRGB, WicLayout::Rgb24, 24},
    {&GUID_WICPixelFormat32bppBGR, WicLayout::Bgrx32, 32},
    {&GUID_WICPixelFormat32bppBGRA, WicLayout::Bgra32, 32},
    {&GUID_WICPixelFormat32bppPBGRA, WicLayout::Pbgra32, 32},
    {&GUID_WICPixelFormat32bppRGBA, WicLayout::Rgba32, 32},
    {&GUID_WICPixelFormat32bppPRGBA, WicLayout::Prgba32, 32},
    {&GUID_WICPixelFormat48bppRGB, WicLayout::Rgb48, 48},
    {&GUID_WICPixelFormat48bppBGR, WicLayout::Bgr48, 48},
    {&GUID_WICPixelFormat64bppRGBA, WicLayout::Rgba64, 64},
    {&GUID_WICPixelFormat64bppPRGBA, WicLayout::Prgba64, 64},
    {&GUID_WICPixelFormat64bppBGRA, WicLayout::Bgra64, 64},
    {&GUID_WICPixelFormat32bppCMYK, WicLayout::Cmyk32, 32},
    {&GUID_WICPixelFormat64bppCMYK, WicLayout::Cmyk64, 64},
};

// Null tells WicOpen to put a format converter in front of the frame.
const LayoutRow* FindLayout(const GUID& format) {
    for (const LayoutRow& row : kLayouts) {
        if (*row.format == format) {
            return &row;
        }
    }
    return nullptr;
}

// A decoder's refusal of a layout it does not read is an unsupported variant; any
// other failure, a corrupt file.
DaskoResult Failed(Reader& r, HRESULT hr, const char* name, const char* what) {
    DaskoResult res = hr == E_OUTOFMEMORY ? DASKO_ERR_NO_MEMORY
                      : hr == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT || hr == E_NOTIMPL ||
                              hr == WINCODEC_ERR_UNSUPPORTEDOPERATION
                          ? DASKO_ERR_UNSUPPORTED
                          : DASKO_ERR_CORRUPT;
    return Fail(r, res, "%s: %s (0x%08lx)", name, what, static_cast<unsigned long>(hr));
}

// One pixel of a colour layout: red, green, blue, alpha at 8 bits, and whether the
// colour is premultiplied. 16-bit samples give their high bytes (native order).
struct Px {
    uint8_t c[4];
    bool premultiplied;
};

// The index counts 16-bit samples, not bytes: for the green of pixel 2 in Rgb48, i is 7 and bytes
// 14 and 15 are read. A sample of 0x1234 gives 0x12. memcpy avoids a misaligned 16-bit load.
uint8_t High(const uint8_t* p, size_t i) {
    uint16_t v = 0;
    std::memcpy(&v, p + 2 * i, 2);
    return static_cast<uint8_t>(v >> 8);
}

// Brings the different channel orders into one. Layouts without alpha get 255, so Over can treat
// them as opaque. Packed and Gray16 have no case of their own, since ConvertRow finishes them
// before it comes here.
Px ColourAt(WicLayout layout, const uint8_t* row, size_t x) {
    Px px{{0, 0, 0, 255}, false};
    auto set = [&](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        px.c[0] = r;
        px.c[1] = g;
        px.c[2] = b;
        px.c[3] = a;
    };
    const uint8_t* p = nullptr;
    switch (layout) {
    case WicLayout::Bgr24:
        p = row + 3 * x;
        set(p[2], p[1], p[0], 255);
        break;
    case WicLayout::Rgb24:
        p = row + 3 * x;
        set(p[0], p[1], p[2], 255);
        break;
    case WicLayout::Bgrx32:
        p = row + 4 * x;
        set(p[2], p[1], p[0], 255);
        break;
    case WicLayout::Bgra32:
    case WicLayout::Pbgra32:
        p = row + 4 * x;
        set(p[2], p[1], p[0], p[3]);
        px.premultiplied = layout == WicLayout::Pbgra32;
        break;
    case WicLayout::Rgba32:
    case WicLayout::Prgba32:
        p = row + 4 * x;
        set(p[0], p[1], p[2], p[3]);
        px.premultiplied = layout == WicLayout::Prgba32;
        break;
    case WicLayout::Rgb48:
        set(High(row, 3 * x), High(row, 3 * x + 1), High(row, 3 * x + 2), 255);
        break;
    case WicLayout::Bgr48:
        set(High(row, 3 * x + 2), High(row, 3 * x + 1), High(row, 3 * x), 255);
        break;
    case WicLayout::Rgba64:
    case WicLayout::Prgba64:
        set(High(row, 4 * x), High(row, 4 * x + 1), High(row, 4 * x + 2), High(row, 4 * x + 3));
        px.premultiplied = layout == WicLayout::Prgba64;
        break;
    case WicLayout::Bgra64:
        set(High(row, 4 * x + 2), High(row, 4 * x + 1), High(row, 4 * x), High(row, 4 * x + 3));
        break;
    // For the CMYK layouts the four slots hold cyan, magenta, yellow and black. c[3] is then no
    // alpha, and for RGB rows ConvertRow sends the pixel to CmykToRgb instead of Over.
    case WicLayout::Cmyk32:
        p = row + 4 * x;
        set(p[0], p[1], p[2], p[3]);
        break;
    case WicLayout::Cmyk64:
        set(High(row, 4 * x), High(row, 4 * x + 1), High(row, 4 * x + 2), High(row, 4 * x + 3));
        break;
    case WicLayout::Packed:
    case WicLayout::Gray16:
        break;
    }
    return px;
}

// Composites one channel over white. A premultiplied colour already contains its alpha, so the
// straight formula would apply it twice and darken soft edges.
uint8_t Over(const Px& px, int c) {
    return px.premultiplied ? PremultipliedOverWhite(px.c[c], px.c[3])
                            : OverWhite(px.c[c], px.c[3]);
}

bool IsCmyk(WicLayout layout) {
    return layout == WicLayout::Cmyk32 || layout == WicLayout::Cmyk64;
}

// One native row into a delivered row.
void ConvertRow(const WicSource& w, const uint8_t* src, uint8_t* dst, WicRows kind,
                uint32_t valueBits) {
    const size_t width = w.width;
    if (w.layout == WicLayout::Packed) {
        // Packed samples have no alpha, so compositing changes nothing and both kinds give the
        // plain value.
        if (kind == WicRows::Value || kind == WicRows::GrayOver) {
            UnpackSamples(src, dst, width, w.bits);
            return;
        }
    }
    if (w.layout == WicLayout::Gray16) {
        for (size_t x = 0; x < width; ++x) {
            uint8_t v = High(src, x);
            if (kind == WicRows::Value || kind == WicRows::GrayOver) {
                dst[x] = v;
            } else {
                std::memset(dst + 3 * x, v, 3);
            }
        }
        return;
    }
    if (w.layout == WicLayout::Packed) {
        // Gray values to RGB (indexed frames never ask for this).
        UnpackSamples(src, dst, width, w.bits);
        // Widens in place from the right, since the values lie in the first third of the same row.
        // With 3 pixels, x = 2 fills bytes 6 to 8, then x = 1 fills 3 to 5. Going from the left, x
        // = 0 would overwrite the values of pixels 1 and 2 before they are read.
        for (size_t x = width; x-- > 0;) {
            std::memset(dst + 3 * x, dst[x], 3);
        }
        return;
    }
    // For a source of fewer than 8 bits that arrives as an 8-bit colour: with valueBits 4 the
    // shift is 4, and 255 turns back into 15. Packed and Gray16 rows have returned by now and are
    // not shifted.
    const uint32_t shift = valueBits >= 1 && valueBits < 8 ? 8 - valueBits : 0;
    for (size_t x = 0; x < width; ++x) {
        const Px px = ColourAt(w.layout, src, x);
        switch (kind) {
        case WicRows::Value:
            // Takes the red channel alone, which is enough when the pixels are gray.
            dst[x] = static_cast<uint8_t>(px.c[0] >> shift);
            break;
        case WicRows::GrayOver:
            dst[x] = Over(px, 0);
            break;
        case WicRows::Rgb:
            if (IsCmyk(w.layout)) {
                CmykToRgb(px.c, dst + 3 * x, 1, false);
            } else {
                for (int c = 0; c < 3; ++c) {
                    dst[3 * x + c] = Over(px, c);
                }
            }
            break;
        }
    }
}

} // namespace

// Fills w step by step: COM, factory, stream, decoder, frame, then the pixel source with its
// layout and stride. A failure returns at once and leaves what was acquired in w, so WicClose is
// needed after a failed open as well.
DaskoResult WicOpen(Reader& r, WicSource& w, const char* name) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE, for a thread that already has COM, is a success too and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE means that the thread runs COM in another mode: COM is
    // usable, but this call added no count, so comInitialised stays false.
    if (SUCCEEDED(hr)) {
        w.comInitialised = true;
    } else if (hr != RPC_E_CHANGED_MODE) {
        return Failed(r, hr, name, "COM cannot be initialised");
    }
    hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IWICImagingFactory, reinterpret_cast<void**>(&w.factory));
    if (FAILED(hr)) {
        return Failed(r, hr, name, "the imaging component is not available");
    }
    DaskoResult res = BlockAlloc(w.stream_, sizeof(InputStream));
    if (res != DASKO_OK) {
        return res;
    }
    // Built in the reader's own block with placement new, so no separate delete belongs to it.
    w.stream = new (w.stream_.data) InputStream(&r.in);
    // With metadata cached on demand the decoder goes on reading the stream after this call, so
    // the stream and r.in must outlast it.
    hr = w.factory->CreateDecoderFromStream(w.stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                            &w.decoder);
    // A missing codec says nothing about the file, so it is kept apart from the corrupt and
    // unsupported results of Failed.
    if (hr == WINCODEC_ERR_COMPONENTNOTFOUND) {
        return Fail(r, DASKO_ERR_UNKNOWN_FORMAT, "no %s decoder is installed", name);
    }
    if (FAILED(hr)) {
        return Failed(r, hr, name, "the decoder refuses the file");
    }
    hr = w.decoder->GetFrame(0, &w.frame);
    if (FAILED(hr)) {
        return Failed(r, hr, name, "the first frame cannot be read");
    }
    UINT width = 0, height = 0;
    WICPixelFormatGUID format{};
    hr = w.frame->GetSize(&width, &height);
    if (SUCCEEDED(hr)) {
        hr = w.frame->GetPixelFormat(&format);
    }
    if (FAILED(hr)) {
        return Failed(r, hr, name, "the frame cannot be described");
    }
    w.width = width;
    w.height = height;
    // pixels is what rows are copied from: the frame itself or a converter over it. The extra
    // reference lets WicClose release pixels and frame separately even when they are the same
    // object.
    w.pixels = w.frame;
    w.pixels->AddRef();
    const LayoutRow* row = FindLayout(format);
    if (row == nullptr) {
        IWICFormatConverter* conv = nullptr;
        hr = w.factory->CreateFormatConverter(&conv);
        if (SUCCEEDED(hr)) {
            hr = conv->Initialize(w.frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeCustom);
            // Swapped before hr is checked, so that a converter whose Initialize failed is still
            // owned by w and gets released. The frame keeps its other reference in w.frame.
            w.pixels->Release();
            w.pixels = conv;
        }
        if (FAILED(hr)) {
            return Failed(r, hr, name, "the frame's pixel format cannot be converted");
        }
        // Never null, because the converter's target format is in the table.
        row = FindLayout(GUID_WICPixelFormat32bppBGRA);
    }
    w.layout = row->layout;
    w.bits = row->bits;
    // Rounds up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes. The 64-bit product
    // keeps a large width from wrapping before the limit is tested.
    uint64_t stride = (uint64_t{width} * row->bits + 7) / 8;
    if (stride > UINT32_MAX / kBandRows) {
        return Fail(r, DASKO_ERR_TOO_LARGE, "%s: the frame is too wide", name);
    }
    w.stride = static_cast<uint32_t>(stride);
    return DASKO_OK;
}

// Asks the frame and not w.pixels, because a converter's BGRA output no longer has the file's
// palette. *count is 0 on each failure, and GetColors writes at most the 256 entries of argb, each
// as 0xAARRGGBB.
DaskoResult WicPalette(Reader& r, WicSource& w, const char* name, uint32_t argb[256],
                       uint32_t* count) {
    *count = 0;
    IWICPalette* palette = nullptr;
    HRESULT hr = w.factory->CreatePalette(&palette);
    if (SUCCEEDED(hr)) {
        hr = w.frame->CopyPalette(palette);
    }
    UINT n = 0;
    if (SUCCEEDED(hr)) {
        hr = palette->GetColors(256, reinterpret_cast<WICColor*>(argb), &n);
    }
    // Released before the result is checked, so the error path does not leak it.
    if (palette != nullptr) {
        palette->Release();
    }
    if (FAILED(hr)) {
        return Failed(r, hr, name, "the palette cannot be read");
    }
    *count = n;
    return DASKO_OK;
}

// Reads rows from any start and leaves w.next alone. When a band fails, the rows of earlier bands
// are already in out.
DaskoResult WicReadRows(Reader& r, WicSource& w, const char* name, uint32_t first, uint32_t rows,
                        WicRows kind, uint32_t valueBits, uint8_t* out, size_t outStride) {
    // Allocated at the first read and reused by later ones, until WicClose frees it.
    if (w.band.handle == 0) {
        // kBandRows native rows: the stride was bounded at open.
        DaskoResult res = BlockAlloc(w.band, uint64_t{w.stride} * kBandRows);
        if (res != DASKO_OK) {
            return res;
        }
    }
    for (uint32_t done = 0; done < rows;) {
        // The last band may be short: 40 rows are read as 16, 16 and 8.
        const uint32_t n = rows - done < kBandRows ? rows - done : kBandRows;
        const WICRect rect{0, static_cast<INT>(first + done), static_cast<INT>(w.width),
                           static_cast<INT>(n)};
        HRESULT hr = w.pixels->CopyPixels(&rect, w.stride, w.stride * n, w.band.data);
        if (FAILED(hr)) {
            return Failed(r, hr, name, "the rows cannot be decoded");
        }
        for (uint32_t i = 0; i < n; ++i) {
            // The source row counts from the start of the band, the delivered row from the start
            // of out.
            ConvertRow(w, w.band.data + size_t{i} * w.stride, out + (done + i) * outStride, kind,
                       valueBits);
        }
        done += n;
    }
    return DASKO_OK;
}

DaskoResult WicNextRows(Reader& r, WicSource& w, const char* name, uint32_t rows, WicRows kind,
                        uint32_t valueBits, uint8_t* out, size_t outStride) {
    DaskoResult res = WicReadRows(r, w, name, w.next, rows, kind, valueBits, out, outStride);
    // Moves on whatever the result, so a call after a failure continues with the rows behind the
    // failed ones.
    w.next += rows;
    return res;
}

// Goes from the pixel source back to the factory. The decoder may use the stream until it is
// released, so the stream's block is freed after it; CoUninitialize comes last, when no COM object
// of w is left.
void WicClose(WicSource& w) {
    if (w.pixels != nullptr) {
        w.pixels->Release();
    }
    if (w.frame != nullptr) {
        w.frame->Release();
    }
    if (w.decoder != nullptr) {
        w.decoder->Release();
    }
    if (w.factory != nullptr) {
        w.factory->Release();
    }
    BlockFree(w.band);
    BlockFree(w.stream_);
    if (w.comInitialised) {
        CoUninitialize();
    }
    // Clears the pointers and the COM flag, so a second close releases nothing twice.
    w = WicSource{};
}

} // namespace dasko
