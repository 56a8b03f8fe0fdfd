// The module's code is the room's archive, linked whole; its entry is in SuiteFactory.cpp.
