# Writes the order the door's link is given: the names of LIST (bench/key_path.order) that
# PROGRAM, the door linked without an order, defines (read by NM), in LIST's order. The names
# it leaves out (inlined in this build, in a shared library, a C library variant of another
# processor) are those lld would only warn of.
#   cmake -DNM=nm -DPROGRAM=tolvanes-unordered -DLIST=key_path.order -DOUTPUT=out -P this
execute_process(COMMAND ${NM} --defined-only --format=just-symbols ${PROGRAM}
                OUTPUT_VARIABLE defined RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${PROGRAM}: ${errors}")
endif()
set(defined "\n${defined}")
file(STRINGS ${LIST} names REGEX "^[^#]")
set(kept "")
set(left_out 0)
foreach(name ${names})
    string(FIND "${defined}" "\n${name}\n" at)
    if(at EQUAL -1)
        math(EXPR left_out "${left_out} + 1")
    else()
        string(APPEND kept "${name}\n")
    endif()
endforeach()
list(LENGTH names listed)
file(WRITE ${OUTPUT}.new
     "# bench/key_path.order as this build's door defines it: ${left_out} of ${listed} names left out.\n"
     "${kept}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
