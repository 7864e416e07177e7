# The kernels' instruction budget (kernel_budget.cpp), a test of the 32-bit
# ARM builds: the program runs under qemu-arm with the counting plugin, which
# is built here for the host with the host's C compiler (the plugin is loaded
# by the host's qemu-arm, not by the guest). Included from the resampler's
# tests on ARM builds.
find_program(JOV_HOST_CC NAMES gcc cc)
if(NOT JOV_HOST_CC OR NOT JOV_QEMU_ARM)
    add_test(NAME kernel_instruction_budget
             COMMAND sh -c "echo 'needs the host C compiler and qemu-arm'; exit 77")
    set_tests_properties(kernel_instruction_budget PROPERTIES SKIP_RETURN_CODE 77)
    return()
endif()
set(_arm ${PROJECT_SOURCE_DIR}/bench/arm)
set(_plugin ${CMAKE_CURRENT_BINARY_DIR}/libjov_insn_count_host.so)
add_custom_command(OUTPUT ${_plugin}
    COMMAND ${JOV_HOST_CC} -shared -fPIC -O2 -fvisibility=hidden -Wall -Wextra -Werror
            ${_arm}/plugin/insn_count_plugin.c -o ${_plugin}
    DEPENDS ${_arm}/plugin/insn_count_plugin.c ${_arm}/plugin/qemu_plugin_api.h
    COMMENT "host cc: the qemu counting plugin" VERBATIM)
add_custom_target(kernel_budget_plugin ALL DEPENDS ${_plugin})

add_executable(kernel_budget ${_arm}/kernel_budget.cpp ${_arm}/insn_counter.cpp
               ${_arm}/counter_check.cpp ${PROJECT_SOURCE_DIR}/bench/peers/engine_resamplers.cpp)
target_include_directories(kernel_budget PRIVATE ${PROJECT_SOURCE_DIR}/src
                           ${PROJECT_SOURCE_DIR}/bench ${_arm})
target_link_libraries(kernel_budget PRIVATE jovaudioutils_obj)
jov_strict_warnings(kernel_budget)
target_compile_options(kernel_budget PRIVATE -Wno-psabi)
# The counter's check loops hold NEON instructions.
set_source_files_properties(${_arm}/counter_check.cpp TARGET_DIRECTORY kernel_budget
                            PROPERTIES COMPILE_OPTIONS -mfpu=neon)
set(_counts ${CMAKE_CURRENT_BINARY_DIR}/kernel_budget.counts)
add_test(NAME kernel_instruction_budget
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} -plugin ${_plugin},out=${_counts}
                 $<TARGET_FILE:kernel_budget> --counts=${_counts}
                 --budgets=${_arm}/kernel_budgets.tsv)
set_tests_properties(kernel_instruction_budget PROPERTIES TIMEOUT 300)
