# Makes DOBRELANT_INSTALLED_PREFIX a plain absolute path: no "." or ".." parts, no doubled or
# trailing "/", so that "${prefix}/lib" reads as the folder itself; the root folder becomes "".
# Run inside the install script, where a relative prefix is taken from the current folder.
cmake_path(ABSOLUTE_PATH DOBRELANT_INSTALLED_PREFIX NORMALIZE)
string(REGEX REPLACE "/+$" "" DOBRELANT_INSTALLED_PREFIX "${DOBRELANT_INSTALLED_PREFIX}")
