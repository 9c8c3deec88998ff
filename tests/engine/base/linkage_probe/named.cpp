// The file of the probe library that the probe program names.
int ProbeNamedFileAnswer() { return 42; }
