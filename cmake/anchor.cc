// Every shared library needs one source of its own; the areas it holds are linked in whole.
