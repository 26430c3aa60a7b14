# Writes the default window title file unless one is there already (an operator's title stays).
# Usage: cmake -DCONFIG_INI=<path> -P WriteConfig.cmake
if(NOT EXISTS "${CONFIG_INI}")
    file(WRITE "${CONFIG_INI}" "VESTOMARK")
endif()
