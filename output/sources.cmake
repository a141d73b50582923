# Sources of the module in output/.
