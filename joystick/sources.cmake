# Sources of the module in joystick/.
