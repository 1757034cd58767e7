// The headless host: virtual time, scripted input, trace and dumps.
