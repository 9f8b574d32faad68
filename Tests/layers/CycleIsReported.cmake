# Builds a small source tree whose folders include each other and expects check-layers to
# refuse it, naming the cycle and the line that closes it.
set(tree ${WORK_DIR}/layer-cycle/Source)
file(REMOVE_RECURSE ${WORK_DIR}/layer-cycle)
file(WRITE ${tree}/CMakeLists.txt "add_subdirectory(low)\nadd_subdirectory(high)\n")
file(WRITE ${tree}/low/Low.h "#pragma once\n#include \"high/High.h\"\n")
file(WRITE ${tree}/high/High.h "#pragma once\n#include \"low/Low.h\"\n")
execute_process(COMMAND ${PYTHON} ${CHECK_LAYERS} ${tree} RESULT_VARIABLE code ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "check-layers accepted a folder cycle")
endif()
foreach(expected "Folder cycle: high -> low -> high" "Source/low/Low.h:2" "low uses high, a layer above it")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check-layers did not say \"${expected}\":\n${err}")
  endif()
endforeach()

# The same tree without the upward include passes.
file(WRITE ${tree}/low/Low.h "#pragma once\n")
execute_process(COMMAND ${PYTHON} ${CHECK_LAYERS} ${tree} RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "check-layers refused one-way layers:\n${err}")
endif()
