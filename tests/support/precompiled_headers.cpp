// Nothing of its own: the target this file belongs to only precompiles the Qt headers for the tests of one folder.
