// Popup-menu library (in progress).
