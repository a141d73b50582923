# Sources of the module in catalog/.
