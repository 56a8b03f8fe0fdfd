# Office suite SDK: UNO headers generated with cppumaker, URE libraries.
# Filled in together with the UNO client (src/sheets/uno).
