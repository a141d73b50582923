# Sources of the module in epic/.
