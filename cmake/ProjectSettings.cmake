# Per-target settings shared by every target of ours: call
# project_target_settings(<target>) right after add_library/add_executable.
function(project_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${CI_WARNINGS_AS_ERRORS}>:-Werror>)
  if(CI_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(CI_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  elseif(NOT CI_SANITIZE STREQUAL "")
    message(FATAL_ERROR "CI_SANITIZE must be empty, address or thread")
  endif()
  if(CI_BUILD_FUZZERS)
    # libFuzzer's coverage guidance reaches into every library the fuzz
    # targets link, not only into the targets themselves.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
