SOL 103
CEND
METHOD = 30
BEGIN BULK
INCLUDE 'inc/grids.inc'
CQUAD4  10      5       1       2       3       9
PSHELL  5       7       .1
MAT1    7       2.1+5           .3      7.85-9
EIGRL   30                      6
ENDDATA
