// Device-access library over hidapi (in progress).
