/* A file that exists only to carry (or lack) a version resource. */
int pelmora_test_module_marker = 1;
