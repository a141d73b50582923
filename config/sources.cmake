# Sources of the module in config/.
