// Device simulator (in progress).
