#include "tool_main.h"

#include <stdio.h>

namespace jovtools {

void reportUncaught(const char* program, const std::exception* error) {
    // Formatting the message allocates nothing.
    const char* what =
        dynamic_cast<const std::bad_alloc*>(error) != nullptr ? "out of memory" : error->what();
    fprintf(stderr, "%s: %s\n", program, what);
}

}  // namespace jovtools
