# Sets one model on the printers of every shop PC over PowerShell remoting,
# and lists each printer's row with its shop. -WhatIf changes nothing: each
# PC runs `set --check`, which reads every printer's model, writes nothing,
# and says per printer whether it would change.
#
#   .\fleet-set-model.ps1 -Computers SHOP01,SHOP02 -Model IV -Targets 10.1.1.20,10.1.1.21
#   .\fleet-set-model.ps1 -Computers (Get-Content shops.txt) -Model IV -TargetsFile C:\printers.txt -WhatIf
#
# -TargetsFile names a list on each shop PC (one target a line), read there
# by the tool's --targets.
[CmdletBinding(SupportsShouldProcess = $true)]
param(
    [Parameter(Mandatory = $true)] [string[]] $Computers,
    [Parameter(Mandatory = $true)] [ValidateSet('V', 'IV', 'III')] [string] $Model,
    [string[]] $Targets = @(),
    [string] $TargetsFile,
    [string] $ToolPath = 'C:\Program Files\didezir\didezir-cli.exe'
)

$arguments = @('set', '--json', '--model', $Model) + $Targets
if ($TargetsFile) {
    $arguments += @('--targets', $TargetsFile)
}
# ShouldProcess answers $false under -WhatIf (and prints what would be done);
# the check then shows exactly what would change.
if (-not $PSCmdlet.ShouldProcess(($Computers -join ', '), "set the printers' model to $Model")) {
    $arguments += '--check'
}

$lines = Invoke-Command -ComputerName $Computers -ArgumentList $ToolPath, $arguments -ScriptBlock {
    param($Tool, $Arguments)
    & $Tool @Arguments
    # 1: a printer failed, and its row says why; 2: the tool was not
    # understood; 3 (--check only): every printer was read, one would change.
    if ($LASTEXITCODE -eq 2) {
        Write-Error "didezir-cli on $env:COMPUTERNAME did not understand its command line"
    }
}

$rows = foreach ($line in $lines) {
    $row = $line | ConvertFrom-Json
    $row | Add-Member -NotePropertyName shop -NotePropertyValue $line.PSComputerName -PassThru
}
$rows | Sort-Object shop, target |
    Format-Table shop, target, ok, model, changed, message, detail -AutoSize
