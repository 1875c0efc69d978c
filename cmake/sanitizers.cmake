# HUMMERLIN_SANITIZE=address,undefined (or thread) instruments everything built here.
if(HUMMERLIN_SANITIZE)
    add_compile_options(-fsanitize=${HUMMERLIN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${HUMMERLIN_SANITIZE})
endif()
