$ A point mass of 1.0E+6 on a rod of mass 1.0 (2 long, area 0.5, RHO
$ 1.0): the ratio is 1.0E+6 exactly, on the bound.
SOL 112
CEND
BEGIN BULK
GRID           1              0.      0.      0.
GRID           2              2.      0.      0.
CROD           1       1       1       2
PROD           1       1      .5
MAT1           1    1.+7              .3      1.
CONM2          2       2            1.+6
RBE2           3       2     123       1
ENDDATA
