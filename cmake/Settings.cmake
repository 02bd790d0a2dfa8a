# The settings of config/settings.h, read for what the build makes from them
# besides the program itself (the Windows resources, the desktop files, the
# package), so that names, version and dates are written in one place only.

set(COQUILLE_SETTINGS_FILE ${CMAKE_SOURCE_DIR}/config/settings.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${COQUILLE_SETTINGS_FILE})
file(READ ${COQUILLE_SETTINGS_FILE} coquille_settings_text)

function(coquille_read_setting name variable)
    if(NOT coquille_settings_text MATCHES "inline constexpr std::string_view ${name} = \"([^\"]*)\";")
        message(FATAL_ERROR "config/settings.h has no setting ${name}")
    endif()
    set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

coquille_read_setting(product_name COQUILLE_PRODUCT_NAME)
coquille_read_setting(company_name COQUILLE_COMPANY_NAME)
coquille_read_setting(version COQUILLE_VERSION_TEXT)
coquille_read_setting(release_date COQUILLE_RELEASE_DATE)
coquille_read_setting(identifier COQUILLE_IDENTIFIER)
coquille_read_setting(description COQUILLE_DESCRIPTION)
coquille_read_setting(package_name COQUILLE_PACKAGE_NAME)

if(NOT COQUILLE_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "the release date \"${COQUILLE_RELEASE_DATE}\" is not written YYYY-MM-DD")
endif()
