#pragma once
// libjpeg's error handling as the decoder and the encoder use it: fatal errors jump back to the
// caller's setjmp with the library's message kept, warnings are not printed. Nothing with a
// destructor may live between the setjmp and the jump.
#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg reports fatal errors through error_exit, which must not return.
[[noreturn]] inline void JpegOnError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (a corrupt but readable file) are not printed to stderr.
inline void JpegOnMessage(j_common_ptr, int) {}

// Binds `err` to the library's standard manager with the two handlers above.
inline jpeg_error_mgr* JpegErrors(JpegErrorManager& err) {
    jpeg_error_mgr* std = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegOnError;
    err.pub.emit_message = JpegOnMessage;
    err.message[0] = '\0';
    return std;
}
