# Run by CPack on the staged files of each package before it is made. A Debian package holds
# its manual compressed, its licence as a machine-readable copyright file and its changelog, as
# Debian's policy asks; a plain install and the other packages keep the files as they are.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${staged}/share/doc/harlune")

execute_process(COMMAND gzip -9nf "${staged}/share/man/man1/harlune.1" COMMAND_ERROR_IS_FATAL ANY)

file(READ "${CPACK_HARLUNE_SOURCE_DIR}/LICENSE" licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" terms "${licence}")
string(REGEX REPLACE "\n+$" "" terms "${terms}")
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: harlune

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")
file(REMOVE "${doc}/LICENSE")

# CHANGELOG.md in the form of a Debian changelog: each "## VERSION (YYYY-MM-DD)" becomes an
# entry, each "- " item a "  * " one.
file(STRINGS "${CPACK_HARLUNE_SOURCE_DIR}/CHANGELOG.md" lines)
set(changelog "")
set(trailer "")
foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)")
        set(version "${CMAKE_MATCH_1}")
        execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2}" OUTPUT_VARIABLE day
            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        string(APPEND changelog "${trailer}harlune (${version}) unstable; urgency=medium\n\n")
        set(trailer "\n -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${day}\n\n")
    elseif(line MATCHES "^## ")
        # "Unreleased": changes that no package has yet.
        set(version "")
    elseif(version AND line MATCHES "^- (.*)")
        string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
    elseif(version AND line MATCHES "^  +(.*)")
        string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
    endif()
endforeach()
string(REGEX REPLACE "\n+$" "\n" trailer "${trailer}")
file(WRITE "${doc}/changelog" "${changelog}${trailer}")
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)

# Depends on the C library from the newest of its versions that the program's symbols name, as
# Debian's symbol files give it: dpkg-shlibdeps would find no library for a cross build.
execute_process(COMMAND readelf -W --version-info "${staged}/bin/harlune"
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${symbols}")
set(newest 0)
foreach(version IN LISTS versions)
    string(REPLACE "GLIBC_" "" version "${version}")
    if(version VERSION_GREATER newest)
        set(newest "${version}")
    endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
