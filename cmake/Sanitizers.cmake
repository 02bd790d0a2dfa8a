# A sanitizer build instruments everything we compile, tests included.
if(COQUILLE_SANITIZE)
    add_compile_options(-fsanitize=${COQUILLE_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${COQUILLE_SANITIZE})
    if(COQUILLE_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
