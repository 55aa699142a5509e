# Writes OUTPUT, a C++ source holding every <number>.png of PICTURES_DIR as a byte array, and the
# table that registers them as resources of type "PNG" under their numbers, through the function
# FUNCTION (RegisterExamPictures when not given), which is also the table's key in the look-ups.
if(NOT FUNCTION)
  set(FUNCTION RegisterExamPictures)
endif()
file(GLOB pictures ${PICTURES_DIR}/*.png)
list(SORT pictures)
set(arrays "")
set(entries "")
foreach(picture IN LISTS pictures)
  get_filename_component(number ${picture} NAME_WE)
  if(NOT number MATCHES "^[0-9]+$")
    message(FATAL_ERROR "picture ${picture} is not named by its resource number")
  endif()
  file(READ ${picture} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
  string(APPEND arrays "const BYTE kPicture${number}[] = {\n  ${bytes}\n};\n")
  string(APPEND entries "  {${number}, kPicture${number}, sizeof(kPicture${number})},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${PICTURES_DIR} by EmbedPictures.cmake; edit the pictures, not this file.
#include \"platform/image/ImageResource.h\"

namespace {
${arrays}
const CImageResource kPictures[] = {
${entries}};
}  // namespace

void ${FUNCTION}()
{
  RegisterImageResources(kPictures, (int)(sizeof(kPictures) / sizeof(kPictures[0])), &${FUNCTION});
}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
