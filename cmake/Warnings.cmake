# Warnings for every target of ours; errors when COQUILLE_WERROR is on, as
# scripts/build.sh, and so every script, builds.
add_library(coquille_warnings INTERFACE)
target_compile_options(coquille_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough
    $<$<BOOL:${COQUILLE_WERROR}>:-Werror>)
