# Sources of the module in host/.
