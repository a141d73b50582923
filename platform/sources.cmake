# Sources of the module in platform/.
