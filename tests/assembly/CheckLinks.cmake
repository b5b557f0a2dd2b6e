cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
# Fails when a library reaches what it must not: run as
#   cmake -DNAME=... -DARCHIVE=lib.a -DNM=nm -DFORBIDDEN_SYMBOLS=re1;re2 -DLINKED=t1;t2
#         -DFORBIDDEN_TARGETS=t3;t4 -P CheckLinks.cmake
# ARCHIVE's undefined symbols (demangled) must match none of FORBIDDEN_SYMBOLS, and LINKED
# (every library the target links, directly or through others) must hold none of
# FORBIDDEN_TARGETS.
set(faults "")
foreach(t IN LISTS FORBIDDEN_TARGETS)
  if(t IN_LIST LINKED)
    string(APPEND faults "  links ${t}\n")
  endif()
endforeach()
execute_process(COMMAND ${NM} -C --undefined-only ${ARCHIVE}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${ARCHIVE} failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${undefined}")
foreach(re IN LISTS FORBIDDEN_SYMBOLS)
  foreach(line IN LISTS lines)
    if(line MATCHES "${re}")
      string(STRIP "${line}" line)
      string(APPEND faults "  uses ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "${NAME} reaches what it must not:\n${faults}")
endif()
message(STATUS "${NAME}: none of ${FORBIDDEN_TARGETS} linked, no symbol of ${FORBIDDEN_SYMBOLS} used")
