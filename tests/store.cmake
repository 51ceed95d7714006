# The configuration store: the INI rules in memory, the operations of
# TGUIControl, and what they do to files on disk.
kelvora_add_test(tst_profilefile SOURCES tst_profilefile.cpp LIBS kelvora_store)
kelvora_add_test(tst_guicontrol SOURCES tst_guicontrol.cpp StoreSandbox.h LIBS kelvora_store)
kelvora_add_test(tst_storefiles SOURCES tst_storefiles.cpp StoreSandbox.h LIBS kelvora_store)
