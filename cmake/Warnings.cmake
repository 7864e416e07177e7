# jov_strict_warnings(target): the warning set every project target builds with.
function(jov_strict_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wformat=2
                           -Wcast-align
                           "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual>")
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE -Wthread-safety)
    endif()
    if(JOV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
