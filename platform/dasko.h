// dasko.h: the import filter DASKO32.FLT as the export job sees it: three entry
// points looked up by name (callee-cleans), and their function types for
// GetProcAddress.
//
//   CreateSetup(module, 0, 0, 0)  the import filter's own setup handle; 0 = none
//   ImportFile(0, "", outputPath, "", request)
//                                 reads the source picture that the request text
//                                 names and drives the driver entry of the
//                                 request's StatusRecord until the output is
//                                 written; every failure is reported through the
//                                 status context (message 1, code, detail). Returns
//                                 0 or the code it reported.
//   DestroySetup(setup)           frees a setup; 0 is ignored
#pragma once

#include <cstdint>

#include "platform/status_record.h"
#include "w32/w32.h"

extern "C" {

using DaskoCreateSetupProc = HGLOBAL(WINAPI*)(HINSTANCE module, LPCSTR, LPCSTR, LPCSTR);
using DaskoImportFileProc = int32_t(WINAPI*)(uint32_t reserved, LPCSTR text1, LPCSTR outputPath,
                                             LPCSTR text2, qv::ImportRequest* request);
using DaskoDestroySetupProc = int32_t(WINAPI*)(HGLOBAL setup);

} // extern "C"
