# The pictures in resources/ that tools/make-pictures writes: formats, sizes, pixels.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
kelvora_add_test(tst_pictures SOURCES tst_pictures.cpp PictureBytes.h LIBS Qt6::Gui)
