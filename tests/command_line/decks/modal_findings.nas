SOL 111
CEND
TITLE = bracket on a shaker: modes short of the excitation
SET 1 = 901
ACCELERATION(SORT1,PRINT,PHASE) = 1
METHOD = 10
FREQUENCY = 20
DLOAD = 30
SPC = 40
SUBCASE 1
  SDAMPING = 50
SUBCASE 2
  LABEL = undamped
BEGIN BULK
EIGRL   10      0.      150.
FREQ1   20      5.      5.      39
RLOAD2  30      31                      32
DAREA   31      901     3       1.
TABLED1 32
        0.      1.      100.    2.      ENDT
TABDMP1 50      CRIT
        0.      .02     100.    .03     ENDT
CONM2   900     901             1.+6
RBE2    910     901     3       101
SPC     40      901     12456
SPC     40      101     12456
FORCE   60      901             1.      0.      0.      1.
GRID    101             0.      0.      0.
GRID    901             0.      0.      0.
ENDDATA
