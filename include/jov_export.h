// Export macro for the library's external interface. Everything else in
// libjovaudioutils.so is built with hidden visibility.
#ifndef JOV_EXPORT_H
#define JOV_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define JOV_EXPORT __attribute__((visibility("default")))
#else
#define JOV_EXPORT
#endif

#endif  // JOV_EXPORT_H
