// read_jpeg.cpp: JPEG (baseline, progressive, gray, YCbCr, RGB, CMYK, YCCK) through
// libjpeg.
//
// Decisions:
//  - Gray files give indices into a 256-entry gray ramp; everything else is RGB.
//    CMYK and YCCK are decoded as CMYK and converted with InkToColor; a file with an
//    Adobe marker stores inverted CMYK, which is undone first.
//  - The end of the data before the last row is an error (a truncated file is
//    reported, not padded with gray). Warnings about extraneous bytes are ignored.
//  - JFIF density: unit 1 is dots per inch, 2 dots per centimetre; unit 0 (a pixel
//    shape only) and zero densities give no resolution. Without one, the EXIF
//    block's resolution counts; its orientation is passed on (exif.h).
//  - Rows stream straight from the decompressor; only CMYK needs a row of its own.
//    A progressive or multi-scan file keeps its coefficients, which count against
//    the memory budget with the decoded picture (jpeg_budget.cpp); libjpeg may use
//    no more than the budget either. Over the budget, the decoder's own scaling
//    gives a smaller picture when the caller allows one.
#include "convert.h"
#include "exif.h"
#include "jpeg_budget.h"
#include "jpeg_layout.h"
#include "reader_internal.h"

#include <csetjmp>
#include <cstring>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace dasko {
namespace {

struct JpegError {
    jpeg_error_mgr mgr; // first: libjpeg hands back this address
    std::jmp_buf jump;
    Reader* reader;
};

struct JpegSource {
    jpeg_source_mgr mgr; // first
    Reader* reader;
    JOCTET buf[65536];
};

struct JpegState {
    jpeg_decompress_struct cinfo;
    JpegError err;
    JpegSource src;
    bool created;
    bool cmyk;
    bool inverted;
    Block row; // one CMYK row
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(e->reader->message, sizeof e->reader->message, "JPEG: %s", text);
    std::longjmp(e->jump, 1);
}

void JpegMessage(j_common_ptr, int) {}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t got = InputRead(src->reader->in, src->buf, sizeof src->buf);
    if (got == 0) {
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
    src->mgr.next_input_byte = src->buf;
    src->mgr.bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    while (count > 0) {
        if (src->mgr.bytes_in_buffer == 0) {
            FillInput(cinfo);
        }
        size_t step = static_cast<size_t>(count) < src->mgr.bytes_in_buffer
                          ? static_cast<size_t>(count)
                          : src->mgr.bytes_in_buffer;
        src->mgr.next_input_byte += step;
        src->mgr.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

DaskoResult ErrorResult(const JpegState& s) {
    const int code = s.err.mgr.msg_code;
    return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ? DASKO_ERR_NO_MEMORY
                                                                       : DASKO_ERR_CORRUPT;
}

void SetResolution(const jpeg_decompress_struct& c, DaskoPictureInfo& info) {
    if (c.saw_JFIF_marker) {
        SetJfifResolution(info, c.density_unit, c.X_density, c.Y_density);
    }
}

DaskoResult JpegOpen(Reader& r) {
    JpegState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    s->cinfo.err = jpeg_std_error(&s->err.mgr);
    s->err.mgr.error_exit = JpegErrorExit;
    s->err.mgr.emit_message = JpegMessage;
    s->err.reader = &r;
    if (setjmp(s->err.jump)) {
        return ErrorResult(*s);
    }
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    // Progressive and multi-scan files keep every coefficient in memory: at most the
    // budget (checked below before the decoder allocates them).
    s->cinfo.mem->max_memory_to_use = JpegMemoryCap(r);
    s->src.reader = &r;
    s->src.mgr.init_source = InitSource;
    s->src.mgr.fill_input_buffer = FillInput;
    s->src.mgr.skip_input_data = SkipInput;
    s->src.mgr.resync_to_restart = jpeg_resync_to_restart;
    s->src.mgr.term_source = TermSource;
    s->cinfo.src = &s->src.mgr;
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 1, 0xFFFF); // EXIF (at most one segment's 64 KiB)
    jpeg_read_header(&s->cinfo, TRUE);

    DaskoPictureInfo& info = r.info;
    res = CheckDimensions(r, s->cinfo.image_width, s->cinfo.image_height);
    if (res != DASKO_OK) {
        return res;
    }
    info.width = s->cinfo.image_width;
    info.height = s->cinfo.image_height;
    switch (s->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s->cinfo.out_color_space = JCS_GRAYSCALE;
        SetGrayRamp(info, 8);
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s->cinfo.out_color_space = JCS_CMYK;
        s->cmyk = true;
        s->inverted = s->cinfo.saw_Adobe_marker != 0;
        SetRowKind(info, DASKO_ROWS_RGB24);
        break;
    default:
        s->cinfo.out_color_space = JCS_RGB;
        SetRowKind(info, DASKO_ROWS_RGB24);
        break;
    }
    SetResolution(s->cinfo, info);
    ApplyJpegExif(s->cinfo, info);
    res = FitJpegToBudget(r, s->cinfo, s->cmyk);
    if (res != DASKO_OK) {
        return res;
    }
    jpeg_start_decompress(&s->cinfo);
    const unsigned expected = s->cmyk ? 4u : info.rowKind == DASKO_ROWS_RGB24 ? 3u : 1u;
    if (s->cinfo.output_width != info.width || s->cinfo.output_height != info.height ||
        static_cast<unsigned>(s->cinfo.output_components) != expected) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "JPEG: unexpected output layout");
    }
    // One CMYK row: width <= side limit, four bytes a pixel.
    return s->cmyk ? BlockAlloc(s->row, uint64_t{info.width} * 4) : DASKO_OK;
}

DaskoResult JpegRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    JpegState& s = *State<JpegState>(r);
    if (setjmp(s.err.jump)) {
        return ErrorResult(s);
    }
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* dst = buffer + y * stride;
        JSAMPROW line = s.cmyk ? s.row.data : dst;
        if (jpeg_read_scanlines(&s.cinfo, &line, 1) != 1) {
            return Fail(r, DASKO_ERR_CORRUPT, "JPEG: no more scanlines");
        }
        if (s.cmyk) {
            CmykToRgb(s.row.data, dst, r.info.width, s.inverted);
        }
    }
    return DASKO_OK;
}

void JpegClose(Reader& r) {
    JpegState* s = State<JpegState>(r);
    if (s == nullptr) {
        return;
    }
    if (s->created) {
        jpeg_destroy_decompress(&s->cinfo);
    }
    BlockFree(s->row);
}

} // namespace

const FormatOps kJpegOps = {DASKO_FORMAT_JPEG, JpegOpen, JpegRows, JpegClose};

} // namespace dasko
