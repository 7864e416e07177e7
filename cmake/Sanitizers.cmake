# JOV_SANITIZE applies to every target of the build, the library and tests alike.
if(JOV_SANITIZE)
    string(REPLACE ";" "," _jov_sanitizers "${JOV_SANITIZE}")
    add_compile_options(-fsanitize=${_jov_sanitizers} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${_jov_sanitizers})
    if(JOV_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
