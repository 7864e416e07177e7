/* The logger's header used from C: compiles as C and drives a logger through
 * the flat functions. Returns 0 when getFilename reports the name it was given. */
#include <string.h>

#include "jov_log_point.h"

int logpointRoundTripFromC(const char* path);

int logpointRoundTripFromC(const char* path) {
    const short samples[4] = {1, 2, 3, 4};
    LogPoint* logger = logpoint_init();
    int result;
    logpoint_set_filename(logger, path);
    logpoint_set_wave_header_info(logger, 16000, 1);
    logpoint_log_data(logger, samples, sizeof(samples));
    result = strcmp(getFilename(logger), path) == 0 ? 0 : 1;
    logpoint_close(logger);
    return result;
}
