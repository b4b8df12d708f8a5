SOL SEMFREQ
CONM2   1       777     0       1.0
$ Constraint
SPC     1       100     123456  555
SPC     1       200     3
RBE2    6       777
EIGRL   10
SPC     1       300     12      556
SPC1    1       4
SPC     1       777     12456
SPC     1       400     5       557
SPC     1       500     6
SPC     1       600     7       558
SPC     1       700     8
EIGRL
