// Export macro for the library's external interface. Everything else in
// libjovaudioutils.so is built with hidden visibility.
#ifndef JOV_EXPORT_H
#define JOV_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define JOV_EXPORT __attribute__((visibility("default")))
// Members of an exported class that only the library itself calls: they stay
// out of the shared object's dynamic symbol table.
#define JOV_INTERNAL __attribute__((visibility("hidden")))
#else
#define JOV_EXPORT
#define JOV_INTERNAL
#endif

#endif  // JOV_EXPORT_H
